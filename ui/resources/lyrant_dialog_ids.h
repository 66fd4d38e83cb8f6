#pragma once
// The editor's dialog templates and their controls, for the resource script and the dialogs'
// code alike.

// Item information: an instrument's, sub-patch's, preset's or MIDI link map's texts and dates.
#define IDD_ITEM_INFO 132
#define IDC_INFO_DEFAULT 1002
#define IDC_INFO_COPYRIGHT 1007
#define IDC_INFO_CREATED 1008
#define IDC_INFO_MODIFIED 1010
#define IDC_INFO_AUTHOR 1011
#define IDC_INFO_COMMENTS 1012

// The MIDI links of a document ("IDD_DLG_MIDI_LINKS").
#define IDC_LINKS_LIST 1014
#define IDC_LINKS_REMOVE_ALL 1015
#define IDC_LINKS_EDIT 1016
#define IDC_LINKS_REMOVE 1017

// One MIDI link ("IDD_DLG_EDIT_MIDI_LINK").
#define IDC_LINK_MINIMUM 1001
#define IDC_LINK_MAXIMUM 1002
#define IDC_LINK_MINIMUM_TEXT 1003
#define IDC_LINK_MAXIMUM_TEXT 1004
#define IDC_LINK_CONTROLLER 1020
#define IDC_LINK_CHANNEL 1021
#define IDC_LINK_PARAMETER 1029

// The audio output port ("IDD_DLG_AUDIO") and the MIDI input ports ("IDD_DLG_MIDI").
#define IDC_AUDIO_PORTS 1000
#define IDC_MIDI_PORTS 1027

// General preferences.
#define IDD_PREFERENCES 115
#define IDC_PREFS_RESPONSIVENESS 1001
#define IDC_PREFS_LOAD_DIRTY 1002
#define IDC_PREFS_PITCH_BEND 1022

// One line of text.
#define IDD_TEXT_ENTRY 140
#define IDC_TEXT_PROMPT 1054
#define IDC_TEXT_EDIT 1055

// The About box ("IDD_DLG_ABOUT").
#define IDC_ABOUT_DXI_LOGO 1020
#define IDC_ABOUT_LINK 10005
#define IDC_ABOUT_PRODUCT 10020
#define IDC_ABOUT_VERSION 10033
#define IDC_ABOUT_DATE 10035
#define IDC_ABOUT_BUILD 10036
#define IDC_ABOUT_CREDIT 10040
#define IDC_ABOUT_VST_LOGO 10041
