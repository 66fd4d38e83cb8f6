/*
 * Builds a constant table of 176 automation parameters, rows 0 to 175, each tying a module and
 * parameter id to a value range, a default and display names. The names share one string, split by
 * newlines and running from long to short. A list row also points to one of the null-terminated
 * label arrays, where the value is the index of its label; switch and continuous rows hold nullptr
 * there. The arrays must come before the table, and kSyncValues serves four rows (6, 11, 60 and
 * 128), so an edit to it changes them together. Reserved rows keep their place, since removing one
 * would renumber the rows after it.
 */
#include "vek/lyrant_automation_table.h"

namespace {

// The 25 tempo-sync steps.
const char* const kSyncValues[] = {"Off",
                                   "16d",
                                   "16",
                                   "16t",
                                   "8d",
                                   "8",
                                   "8t",
                                   "4d",
                                   "4",
                                   "4t",
                                   "2d",
                                   "2",
                                   "2t",
                                   "1d (Dotted Quarter Note)",
                                   "1 (Quarter Note)",
                                   "1t (Quarter Note Triplet)",
                                   "1/2d",
                                   "1/2",
                                   "1/2t",
                                   "1/4d",
                                   "1/4",
                                   "1/4t",
                                   "1/8d",
                                   "1/8",
                                   "1/8t",
                                   nullptr};

// Labels for row 2, where value 0 reads "Int" (the default) and value 1 reads "Ext". The row
// stores only a pointer to the first label, so no length travels with it: the end is known from
// the row's maximum of 1 and from the nullptr at index 2, one past that maximum. The two are kept
// in step by hand. A third label would need the maximum in row 2 raised to 2, and the nullptr must
// stay last.
const char* const kClockSources[] = {"Int", "Ext", nullptr};
// Labels for row 4. The digits are text and lie one above the value they stand for: value 0 shows
// "1" and value 1 shows "2", so a value must be looked up here and not printed as a number. There
// is no "Off" entry because switching the effects on and off is a separate parameter, row 3, which
// addresses the whole Effects module instead of a numbered parameter.
const char* const kEffectTopologies[] = {"1", "2", nullptr};
// Labels for row 22, whose values run from 0 to 6 and are never negative. The sign exists only in
// the text: the label is the value minus 3, so 0 reads "-3", 3 reads "0" and 6 reads "3". The
// table doesn't record that offset, which makes the order here the one place in this table that
// expresses it. Putting a "-4" in front would move every label up by one, and a value of 3 would
// then read "-1".
const char* const kOctaves[] = {"-3", "-2", "-1", "0", "1", "2", "3", nullptr};
// Labels for row 23, with the value shifted by 12: 0 reads "-12", 12 reads "0", 19 reads "7" and
// 24 reads "12". The three source lines hold 9, 9 and 7 labels, 25 in total, which matches the
// row's maximum of 24 and puts the nullptr at index 25. kSyncValues has the same length and the
// same element type, so a row pointed at the wrong one of the two would still compile and still
// fit its range; only the displayed text would show the mix-up.
const char* const kSemitones[] = {"-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5",   "-4",
                                  "-3",  "-2",  "-1",  "0",  "1",  "2",  "3",  "4",    "5",
                                  "6",   "7",   "8",   "9",  "10", "11", "12", nullptr};
// Labels for row 24. Here the text is neither the value nor a fixed shift of it: 0 reads "Off", 1
// reads "2" and 2 reads "4". Value 2 is therefore the setting labelled "4", not the one labelled
// "2". Because "Off" is one of the choices, this is a list with a maximum of 2 and needs no on/off
// row beside it. Inserting a "3" before "4" would move "4" to value 3, so a stored 2 would change
// its label, and the row's maximum would have to become 3.
const char* const kUnisonModes[] = {"Off", "2", "4", nullptr};
// Labels for row 25. Though it has just two states, the parameter is a list and not a switch,
// since a switch row carries no label array and neither state here is simply on or off. Value 0 is
// "Mono" and is the default; value 1 is "Poly". Swapping the strings would change only what is
// displayed, not the value that the row's default of 0 selects.
const char* const kMonoPoly[] = {"Mono", "Poly", nullptr};
// Labels for row 26: 0 is "High" (the default), 1 is "Low" and 2 is "Last". kArpeggiatorSpans also
// has three labels and starts with the same two words, but in the opposite order, with "Low" at 0
// and "High" at 1. The arrays can't be merged or exchanged: a value of 0 would turn from "High"
// into "Low" while still passing the 0 to 2 range of either row.
const char* const kNotePriorities[] = {"High", "Low", "Last", nullptr};
// Labels for row 40: 0 is "Const", the default, and 1 is "Prop". Neither label means that
// portamento is off, because row 38 holds that as its own switch. Unlike the on/off rows of
// Effects, Vibrato or Filter, that switch is a numbered parameter of the module, id 1, and not
// kWholeModule. The time (row 39) and legato (row 41) are separate parameters too, so the choice
// made here carries no amount.
const char* const kPortamentoModes[] = {"Const", "Prop", nullptr};
// Labels for row 62: 0 is "Low", the default, 1 is "High" and 2 is "Wide". The octave range is a
// separate parameter, row 61, a continuous one from 0 to 4 that has no label array. The
// arpeggiator rows belong to the Keyboard module, and their ids don't follow the row order: rows
// 61 to 64 carry ids 138, 139, 142 and 140. An id therefore can't be worked out from a row number
// and has to be read from the row.
const char* const kArpeggiatorSpans[] = {"Low", "High", "Wide", nullptr};
// Labels for row 64, values 0 to 4, with "Fwd" as the default and the nullptr at index 5. "RnR Ex"
// is value 2 and "RnR In" is value 3; the two differ only in their last letters, and exchanging
// them would break neither the build nor the range, so their order needs care when editing. A new
// choice belongs after "Chord", with the row's maximum raised to 5, so that the existing values
// keep their labels.
const char* const kArpeggiatorOrders[] = {"Fwd", "Bwd", "RnR Ex", "RnR In", "Chord", nullptr};
// Labels for row 79, values 0 to 3. Value 0 is a real choice, "Bow", and doesn't stand for no
// excitator: that state belongs to the switch in row 78, which defaults to 0 while the type also
// defaults to 0. The rows that follow, such as "Excitator Parameter X" in row 80, have one fixed
// name and range each, so choosing another type here doesn't alter how the table describes them.
const char* const kExcitatorTypes[] = {"Bow", "Hammer 1", "Hammer 2", "Plectrum", nullptr};
// Labels for row 127, values 0 to 4, with "Sine" as the default. The digits in the last two labels
// are part of their names and not values: "Rdm1" is value 3 and "Rdm2" is value 4. The sync choice
// is a list of its own in row 128, which uses kSyncValues, and row 126 switches the whole
// Filter_Lfo module, so this list needs no entry for either.
const char* const kLfoShapes[] = {"Sine", "Tri", "Rect", "Rdm1", "Rdm2", nullptr};
// Labels for row 133: 0 is "Lowpass", the default, then "Bandpass", "Notch", "Highpass" at 3 and
// "Formant" at 4. Highpass doesn't come next to Lowpass, so the value can't be guessed from a
// customary order. Four arrays have five labels: this one, kArpeggiatorOrders, kLfoShapes and
// kBodySizes. The 0 to 4 range in a row thus can't reveal that it points to the wrong one.
const char* const kFilterTypes[] = {"Lowpass", "Bandpass", "Notch", "Highpass", "Formant", nullptr};
// Labels for row 134. The label is twice the value plus two: 0 reads "2" and 1 reads "4". Any code
// that needs the number itself has to convert the value, as using it directly would give 0 or 1.
// kUnisonModes contains the same two strings one position later, after "Off", so it can't stand in
// for this array.
const char* const kFilterOrders[] = {"2", "4", nullptr};
// Labels for row 166, ordered from the smallest body at value 0, the default, to "Huge" at value
// 4, with the nullptr at index 5. The parameters named "Body" are spread over two modules: size,
// decay, damping and mix (rows 166, 167, 168 and 170) belong to Soundboard, while the level (row
// 169) belongs to Body. Decay and level both have id 2, so an id identifies a parameter only
// together with its module name.
const char* const kBodySizes[] = {"Timy", "Small", "Medium", "Large", "Huge", nullptr};

}  // namespace

// Module, parameter id, kind, minimum, maximum, default, names, list values.
const LyrantAutomationEntry kLyrantAutomationTable[kLyrantAutomationCount] = {
    {"Clock", 2, LyrantAutomationEntry::kContinuous, 0, 127, 119,
     "Clock Tempo Coarse\nClk Coar\nClCr\nCCr", nullptr},  // 0
    {"Clock", 3, LyrantAutomationEntry::kContinuous, 0, 9, 0,
     "Clock Tempo Fine\nClk Fine\nClFn\nCFn", nullptr},  // 1
    {"Clock", 4, LyrantAutomationEntry::kList, 0, 1, 0, "Clock Source\nClk Src\nClSr\nCSr",
     kClockSources},  // 2
    {"Effects", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Effects On/Off\nEff On\nEfOn\nEOn", nullptr},  // 3
    {"Effects", 2, LyrantAutomationEntry::kList, 0, 1, 0, "Effects Topology\nEff Topo\nEfTp\nETp",
     kEffectTopologies},  // 4
    {"Effects", 272, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Reserved\nN/A",
     nullptr},  // 5
    {"Chorus", 4, LyrantAutomationEntry::kList, 0, 24, 0, "Chorus Sync Rate\nChs Rate\nChRa\nCRa",
     kSyncValues},  // 6
    {"Chorus", 17, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Chorus Mix\nChs Mix\nChMx\nCMx",
     nullptr},  // 7
    {"Chorus", 20, LyrantAutomationEntry::kContinuous, 0, 127, 30,
     "Chorus Depth\nChs Dpth\nChDp\nCDp", nullptr},  // 8
    {"Chorus", 10, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Chorus Speed\nChs Spd\nChSp\nCSp", nullptr},  // 9
    {"Effects", 273, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Reserved\nN/A",
     nullptr},  // 10
    {"Delay", 1, LyrantAutomationEntry::kList, 0, 24, 0, "Delay Sync Rate\nDel Rate\nDlRa\nDRa",
     kSyncValues},  // 11
    {"Delay", 7, LyrantAutomationEntry::kContinuous, 0, 127, 32, "Delay Mix\nDel Mix\nDlMx\nDMx",
     nullptr},  // 12
    {"Delay", 6, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Delay Feedback\nDel Fdk\nDlFd\nDFd", nullptr},  // 13
    {"Delay", 5, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Delay Time\nDel Time\nDlTm\nDTm",
     nullptr},  // 14
    {"Effects", 274, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Reserved\nN/A",
     nullptr},  // 15
    {"Reverb", 6, LyrantAutomationEntry::kContinuous, 0, 127, 32, "Reverb Mix\nRev Mix\nRvMx\nRMx",
     nullptr},  // 16
    {"Reverb", 2, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Reverb Decay\nRev Dec\nReDe\nRDc", nullptr},  // 17
    {"Reverb", 4, LyrantAutomationEntry::kContinuous, 0, 127, 0, "Reverb Color\nRev Clr\nReCl\nRCl",
     nullptr},  // 18
    {"Volume", 1, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Output Volume\nVolume\nVol",
     nullptr},  // 19
    {"Keyboard", 10, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Keyboard Tunning Coarse\nKbd TuCo\nKbTC\nKTC", nullptr},  // 20
    {"Keyboard", 11, LyrantAutomationEntry::kContinuous, 0, 99, 0,
     "Keyboard Tunning Fine\nKbd TuFi\nKbTF\nKTF", nullptr},  // 21
    {"Keyboard", 12, LyrantAutomationEntry::kList, 0, 6, 0, "Keyboard Octave\nKbd Oct\nKOct\nKOc",
     kOctaves},  // 22
    {"Keyboard", 13, LyrantAutomationEntry::kList, 0, 24, 0,
     "Keyboard Semitone\nKbd Semi\nKbSe\nKSe", kSemitones},  // 23
    {"Keyboard", 7, LyrantAutomationEntry::kList, 0, 2, 0, "Keyboard Unison\nKbd Uni\nKbUn\nKUn",
     kUnisonModes},  // 24
    {"Keyboard", 5, LyrantAutomationEntry::kList, 0, 1, 0, "Keyboard Mono/Poly\nKbd M/P\nKbMP\nKMP",
     kMonoPoly},  // 25
    {"Keyboard", 6, LyrantAutomationEntry::kList, 0, 2, 0, "Keyboard Priority\nKbd Prio\nKbPr\nKPr",
     kNotePriorities},  // 26
    {"Keyboard", 8, LyrantAutomationEntry::kContinuous, 0, 127, 8,
     "Keyboard Detune\nKdb Detu\nKbDe\nKDe", nullptr},  // 27
    {"Keyboard", 9, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Keyboard Unison Delay\nKbd Del\nKbDl\nKDl", nullptr},  // 28
    {"Keyboard", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Keyboard Stretch\nKbd Stch\nKbSt\nKSt", nullptr},  // 29
    {"Keyboard", 3, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Keyboard Error\nKbd Err\nKbEr\nKEr", nullptr},  // 30
    {"Vibrato", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Vibrato On/Off\nVbr On\nVbOn\nVon", nullptr},  // 31
    {"Vibrato", 5, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Vibrato Speed\nVbr Spd\nVbSp\nVSp", nullptr},  // 32
    {"Vibrato", 4, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Vibrato Fade In\nVbt FaIn\nVbFI\nVFI", nullptr},  // 33
    {"Vibrato", 7, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Vibrato Amount\nVbr Amnt\nVbAt\nVat", nullptr},  // 34
    {"Vibrato", 2, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Vibrato Error\nVbt Amnt\nVbAt\nVAt", nullptr},  // 35
    {"Vibrato", 3, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Vibrato Delay\nVbr Del\nVbEr\nVEr", nullptr},  // 36
    {"Vibrato", 6, LyrantAutomationEntry::kContinuous, 0, 127, 48,
     "Vibrato Modulation Wheel\nVbr Mod\nVbMd\nVMd", nullptr},  // 37
    {"Portamento", 1, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Portamento On/Off\nPrt On\nPtOn\nPon", nullptr},  // 38
    {"Portamento", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Portamento Time\nPrt Time\nPtTm\nPTm", nullptr},  // 39
    {"Portamento", 3, LyrantAutomationEntry::kList, 0, 1, 0, "Portamento Mode\nPrt Mode\nPtMd\nPMd",
     kPortamentoModes},  // 40
    {"Portamento", 4, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Portamento Legato\nPrt Leg\nPtLg\nPLg", nullptr},  // 41
    {"Keyboard", 136, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator On/Off\nArp On\nArOn\nAOn", nullptr},  // 42
    {"Keyboard", 137, LyrantAutomationEntry::kContinuous, 0, 15, 15,
     "Arpeggiator Pattern Length\nArp Len\nArLn\nALn", nullptr},  // 43
    {"Keyboard", 120, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 1 On/Off\nArpStp1\nArS1\nAS1", nullptr},  // 44
    {"Keyboard", 121, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 2 On/Off\nArpStp2\nArS2\nAS2", nullptr},  // 45
    {"Keyboard", 122, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 3 On/Off\nArpStp3\nArS3\nAS3", nullptr},  // 46
    {"Keyboard", 123, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 4 On/Off\nArpStp4\nArS4\nAS4", nullptr},  // 47
    {"Keyboard", 124, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 5 On/Off\nArpStp5\nArS5\nAS5", nullptr},  // 48
    {"Keyboard", 125, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 6 On/Off\nArpStp6\nArS6\nAS6", nullptr},  // 49
    {"Keyboard", 126, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 7 On/Off\nArpStp7\nArS7\nAS7", nullptr},  // 50
    {"Keyboard", 127, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 8 On/Off\nArpStp8\nArS8\nAS8", nullptr},  // 51
    {"Keyboard", 128, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 9 On/Off\nArpStp9\nArS9\nAS9", nullptr},  // 52
    {"Keyboard", 129, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 10 On/Off\nArpStp10\nArSA\nASA", nullptr},  // 53
    {"Keyboard", 130, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 11 On/Off\nArpStp11\nArSB\nASB", nullptr},  // 54
    {"Keyboard", 131, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 12 On/Off\nArpStp12\nArSC\nASC", nullptr},  // 55
    {"Keyboard", 132, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 13 On/Off\nArpStp13\nArSD\nASD", nullptr},  // 56
    {"Keyboard", 133, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 14 On/Off\nArpStp14\nArSE\nASE", nullptr},  // 57
    {"Keyboard", 134, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 15 On/Off\nArpStp15\nArSF\nASF", nullptr},  // 58
    {"Keyboard", 135, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Arpeggiator Step 16 On/Off\nArpStp16\nArSF\nASF", nullptr},  // 59
    {"Keyboard", 141, LyrantAutomationEntry::kList, 0, 24, 0,
     "Arpeggiator Sync\nArp Sync\nArSc\nASn", kSyncValues},  // 60
    {"Keyboard", 138, LyrantAutomationEntry::kContinuous, 0, 4, 1,
     "Arpeggiator Octave Range\nArp Oct\nArOc\nAOc", nullptr},  // 61
    {"Keyboard", 139, LyrantAutomationEntry::kList, 0, 2, 0,
     "Arpeggiator Span\nArp Span\nArSn\nASn", kArpeggiatorSpans},  // 62
    {"Keyboard", 142, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Arpeggiator Speed\nArp Spd\nArSp\nASp", nullptr},  // 63
    {"Keyboard", 140, LyrantAutomationEntry::kList, 0, 4, 0,
     "Arpeggiator Note Order\nArp Ord\nArOr\nAOr", kArpeggiatorOrders},  // 64
    {"Keyboard", 143, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Arpeggiator Latch\nArp Ltch\nArLh\nALh", nullptr},  // 65
    {"String_And_Excitators", 90, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Geo Excitator Position\nExci Pos\nExPo\nEPo", nullptr},  // 66
    {"String_And_Excitators", 91, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Excitator Absolute\nExci Abs\nExAb\nEAb", nullptr},  // 67
    {"String_And_Excitators", 92, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Geo Excitator Kbd Modulation\nExci Kbd\nExKb\nEKb", nullptr},  // 68
    {"String_And_Excitators", 93, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Excitator Kbd Mod Invert\nExciKbdI\nExKI\nEKI", nullptr},  // 69
    {"String_And_Excitators", 94, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Geo Excitator Vel Modulation\nExci Vel\nExVe\nEVe", nullptr},  // 70
    {"String_And_Excitators", 95, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Excitator Vel Mod Invert\nExciVelI\nExVI\nEVI", nullptr},  // 71
    {"String_And_Excitators", 100, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Geo Damper Position\nDamp Pos\nDaPo\nDPo", nullptr},  // 72
    {"String_And_Excitators", 101, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Damper Absolute\nDamp Abs\nDaAb\nDAb", nullptr},  // 73
    {"String_And_Excitators", 102, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Geo Damper Kbd Modulation\nDamp Kbd\nDaKb\nDKb", nullptr},  // 74
    {"String_And_Excitators", 103, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Damper Kbd Mod Invert\nDampKbdI\nDaKI\nDKI", nullptr},  // 75
    {"String_And_Excitators", 104, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Geo Damper Vel Modulation\nDamp Vel\nDaVe\nDVe", nullptr},  // 76
    {"String_And_Excitators", 105, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Geo Damper Vel Mod Invert\nDampVelI\nDaVI\nDVI", nullptr},  // 77
    {"String_And_Excitators", 11, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator On/Off\nExci On\nExOn\nEOn", nullptr},  // 78
    {"String_And_Excitators", 10, LyrantAutomationEntry::kList, 0, 3, 0,
     "Excitator Type\nExciType\nExTy\nETy", kExcitatorTypes},  // 79
    {"String_And_Excitators", 13, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Parameter X\nExciParX\nEx X\nExX", nullptr},  // 80
    {"String_And_Excitators", 128, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Parameter X Kbd Mod\nExciPXKb\nEXKb\nEXK", nullptr},  // 81
    {"String_And_Excitators", 129, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Parameter X Kbd Mod Inv\nExciPXKI\nEXKI\nEXK", nullptr},  // 82
    {"String_And_Excitators", 130, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Parameter X Vel Mod\nExciPXVe\nEXVe\nEXV", nullptr},  // 83
    {"String_And_Excitators", 131, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Parameter X Vel Mod Inv\nExciPXVI\nEXVI\nEXV", nullptr},  // 84
    {"String_And_Excitators", 14, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Stiffness\nExciStif\nExSt\nExS", nullptr},  // 85
    {"String_And_Excitators", 132, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Stiffness Kbd Mod\nExciStKb\nESKb\nESK", nullptr},  // 86
    {"String_And_Excitators", 133, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Stiffness Kbd Mod Inv\nExciStKI\nESKI\nESK", nullptr},  // 87
    {"String_And_Excitators", 134, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Stiffness Vel Mod\nExciStVe\nESVe\nESV", nullptr},  // 88
    {"String_And_Excitators", 135, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Stiffness Vel Mod Inv\nExciStVI\nESVI\nESV", nullptr},  // 89
    {"String_And_Excitators", 15, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Velocity\nExci Vel\nExVe\nExV", nullptr},  // 90
    {"String_And_Excitators", 136, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Velocity Kbd Mod\nExciVeKb\nEVKb\nEVK", nullptr},  // 91
    {"String_And_Excitators", 137, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Velocity Kbd Mod Inv\nExciVeKI\nEVKI\nEVK", nullptr},  // 92
    {"String_And_Excitators", 138, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Excitator Velocity Vel Mod\nExciVeVe\nEVVe\nEVV", nullptr},  // 93
    {"String_And_Excitators", 139, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Excitator Velocity Vel Mod Inv\nExciVeVI\nEVVI\nEVV", nullptr},  // 94
    {"String_And_Excitators", 20, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Excitator Damping\nExciDamp\nExDa\nExD", nullptr},  // 95
    {"String_And_Excitators", 107, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Pickup On/Off\nPickup\nPiUp\nPUp", nullptr},  // 96
    {"String_And_Excitators", 106, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Pickup Position\nPUp Pos\nPUPo\nPos", nullptr},  // 97
    {"String_And_Excitators", 44, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Damper On/Off\nDamp On\nDaOn\nDOn", nullptr},  // 98
    {"String_And_Excitators", 30, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Mass\nDampMass\nDaMa\nDaM", nullptr},  // 99
    {"String_And_Excitators", 31, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Mass Kbd Mod\nDampMaKb\nDMKb\nDMK", nullptr},  // 100
    {"String_And_Excitators", 32, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Damper Mass Kbd Mod Inv\nDampMaKI\nDMKI\nDMK", nullptr},  // 101
    {"String_And_Excitators", 33, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Stiffness\nDampStif\nDaSt\nDaS", nullptr},  // 102
    {"String_And_Excitators", 34, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Stiffness Kbd Mod\nDampStKb\nDSKb\nDSK", nullptr},  // 103
    {"String_And_Excitators", 35, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Damper Stiffness Kbd Mod Inv\nDampStKI\nDSKI\nDSK", nullptr},  // 104
    {"String_And_Excitators", 36, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Velocity\nDamp Vel\nDaVe\nDaV", nullptr},  // 105
    {"String_And_Excitators", 37, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Damper Velocity Kbd Mod\nDampVeKb\nDVKb\nDVK", nullptr},  // 106
    {"String_And_Excitators", 38, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Damper Velocity Kbd Mod Inv\nDampVeKI\nDVKI\nDVK", nullptr},  // 107
    {"String_And_Excitators", 39, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Damper Damping\nDampDamp\nDaDa\nDaD", nullptr},  // 108
    {"String_And_Excitators", 45, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Damper Gated\nDampGate\nDaGa\nDaG", nullptr},  // 109
    {"String_And_Excitators", 5, LyrantAutomationEntry::kContinuous, 0, 127, 127,
     "String Damping\nStr Damp\nStDa\nSDa", nullptr},  // 110
    {"String_And_Excitators", 6, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "String Damping Kbd Mod\nStrDamKb\nSDaK\nSDK", nullptr},  // 111
    {"String_And_Excitators", 7, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "String Damping Kbd Mod Inv\nStrDamKI\nSDKI\nSDK", nullptr},  // 112
    {"String_And_Excitators", 1, LyrantAutomationEntry::kContinuous, 0, 127, 127,
     "String Decay\nStr Dec\nStDe\nSDe", nullptr},  // 113
    {"String_And_Excitators", 3, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "String Decay Kbd Mod\nStrDecKb\nSDeK\nSDK", nullptr},  // 114
    {"String_And_Excitators", 4, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "String Decay Kbd Mod Inv\nStrDecKI\nSDKI\nSDK", nullptr},  // 115
    {"String_And_Excitators", 2, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "String Decay Ratio\nStrRatio\nStRa\nSRa", nullptr},  // 116
    {"String_And_Excitators", 8, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "String Inharmonicity\nStrInhar\nStIn\nSIn", nullptr},  // 117
    {"String_And_Excitators", 63, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Termination On/Off\nTerm On\nTeOn\nTOn", nullptr},  // 118
    {"String_And_Excitators", 69, LyrantAutomationEntry::kContinuous, 0, 127, 127,
     "Termination Finger Stiffness\nFingStif\nFiSt\nFiS", nullptr},  // 119
    {"String_And_Excitators", 64, LyrantAutomationEntry::kContinuous, 0, 127, 127,
     "Termination Finger Force\nFingForc\nFiFo\nFiF", nullptr},  // 120
    {"String_And_Excitators", 65, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Termination Finger Force Kbd Mod\nFingFoKb\nFFKb\nFFK", nullptr},  // 121
    {"String_And_Excitators", 66, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Termination Finger Force Kbd Mod Inv\nFingFoKI\nFFKI\nFFK", nullptr},  // 122
    {"String_And_Excitators", 67, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Termination Finger Force Vel Mod\nFingFoVe\nFFVe\nFFV", nullptr},  // 123
    {"String_And_Excitators", 68, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Termination Finger Force Vel Mod Inv\nFingFoVI\nFFVI\nFFV", nullptr},  // 124
    {"String_And_Excitators", 80, LyrantAutomationEntry::kContinuous, 0, 127, 127,
     "Termination Fret Stiffness\nFretStif\nFrSt\nFrS", nullptr},  // 125
    {"Filter_Lfo", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "LFO On/Off\nLFO On\nLfOn\nLfO", nullptr},  // 126
    {"Filter_Lfo", 6, LyrantAutomationEntry::kList, 0, 4, 0, "LFO Wave Shape\nLFO Shp\nLfSh\nLfS",
     kLfoShapes},  // 127
    {"Filter_Lfo", 5, LyrantAutomationEntry::kList, 0, 24, 0, "LFO Sync\nLFO Syn\nLfSn\nLfS",
     kSyncValues},  // 128
    {"Filter_Lfo", 14, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "LFO Delay\nLFO Del\nLfDl\nLfD", nullptr},  // 129
    {"Filter_Lfo", 11, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "LFO Speed\nLFO Spd\nLfSp\nLfS", nullptr},  // 130
    {"Filter_Lfo", 15, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "LFO Fade In\nLFO Fad\nLfFd\nLfF", nullptr},  // 131
    {"Filter", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Filter On/Off\nFlt On\nF1On\nF1O", nullptr},  // 132
    {"Filter", 16, LyrantAutomationEntry::kList, 0, 4, 0, "Filter Type\nFlt Typ\nF1Tp\nF1T",
     kFilterTypes},  // 133
    {"Filter", 17, LyrantAutomationEntry::kList, 0, 1, 0, "Filter Order\nFlt Ord\nF1Od\nF1O",
     kFilterOrders},  // 134
    {"Filter", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Filter Cutoff Frequency\nFlt Frq\nF1Fq\nF1F", nullptr},  // 135
    {"Filter", 4, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Kbd Cutoff Mod\nFlt FM1\nF1M1\n???", nullptr},  // 136
    {"Filter", 5, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter Kbd Cutoff Mod Invert\nFlt FI1\nF1I1\n???", nullptr},  // 137
    {"Filter", 6, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter LFO Cutoff Mod\nFlt FM2\nF1M2\n???", nullptr},  // 138
    {"Filter", 7, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter LFO Cutoff Mod Invert\nFlt FI2\nF1I2\n???", nullptr},  // 139
    {"Filter", 8, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Env Cutoff Mod\nFlt FM3\nF1M3\n???", nullptr},  // 140
    {"Filter", 9, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter Env Cutoff Mod Invert\nFlt FI3\nF1I3\n???", nullptr},  // 141
    {"Filter", 3, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Filter Q Factor\nFlt Q\nF1Q\nF1Q", nullptr},  // 142
    {"Filter", 10, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Kbd Q Mod\nFlt QM1\nQ1M1\n???", nullptr},  // 143
    {"Filter", 11, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter Kbd Q Mod Invert\nFlt QI1\nQ1I1\n???", nullptr},  // 144
    {"Filter", 12, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter LFO Q Mod\nFlt QM2\nQ1M2\n???", nullptr},  // 145
    {"Filter", 13, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter LFO Q Mod Invert\nFlt QI2\nQ1I2\n???", nullptr},  // 146
    {"Filter", 14, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Env Q Mod\nFlt QM3\nQ1M3\n???", nullptr},  // 147
    {"Filter", 15, LyrantAutomationEntry::kSwitch, 0, 1, 0,
     "Filter Env Q Mod Invert\nFlt QI3\nQ1I3\n???", nullptr},  // 148
    {"Filter_Env", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Filter Envelope On/Off\nEnv On\nEnOn\nEnO", nullptr},  // 149
    {"Filter_Env", 1, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Filter Envelope Attack\nEnv Att\nEnAt\nEnA", nullptr},  // 150
    {"Filter_Env", 2, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Filter Envelope Decay\nEnv Dec\nEnDe\nEnD", nullptr},  // 151
    {"Filter_Env", 3, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Filter Envelope Sustain\nEnv Sus\nEnSu\nEnS", nullptr},  // 152
    {"Filter_Env", 4, LyrantAutomationEntry::kContinuous, 0, 127, 32,
     "Filter Envelope Release\nEnv Rel\nEnRe\nEnR", nullptr},  // 153
    {"Filter_Env", 8, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Envelope Att Mod\nEnv AM\nEnAM\nEAM", nullptr},  // 154
    {"Filter_Env", 7, LyrantAutomationEntry::kContinuous, 0, 127, 0,
     "Filter Envelope Amp Mod\nEnv SM\nEnSM\nESM", nullptr},  // 155
    {"Eq", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Equalizer On/Off\nEq On\nEqOn\nEqO", nullptr},  // 156
    {"Eq", 3, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer Low Gain\nEq Low\nEqLo\nELo", nullptr},  // 157
    {"Eq", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer Low Freq\nEqLowFrq\nEqLF\nELF", nullptr},  // 158
    {"Eq", 5, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer Mid Gain\nEq Mid\nEqMd\nEMd", nullptr},  // 159
    {"Eq", 4, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer Mid Freq\nEqMidFrq\nEqMF\nEMF", nullptr},  // 160
    {"Eq", 6, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer Mid Q\nEq Mid Q\nEqMQ\nEMQ", nullptr},  // 161
    {"Eq", 8, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer High Gain\nEq High\nEqHi\nEHi", nullptr},  // 162
    {"Eq", 7, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Equalizer High Freq\nEqHighFr\nEqHF\nEHF", nullptr},  // 163
    {"Eq", 9, LyrantAutomationEntry::kContinuous, 0, 127, 84, "Equalizer Level\nEqLevel\nEqLv\nEqL",
     nullptr},                                                                                // 164
    {"Body", 275, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Reserved\nN/A", nullptr},  // 165
    {"Soundboard", 1, LyrantAutomationEntry::kList, 0, 4, 0, "Body Size\nBodySize\nBdSz\nBSz",
     kBodySizes},  // 166
    {"Soundboard", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Body Decay\nBodyDeca\nBdDe\nBDe", nullptr},  // 167
    {"Soundboard", 4, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Body Damping\nBodyDamp\nBdDa\nBDa", nullptr},  // 168
    {"Body", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Body Level\nBodyLevl\nBdLe\nBLe",
     nullptr},  // 169
    {"Soundboard", 6, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Body Mix\nBody Mix\nBMix\nBMx", nullptr},  // 170
    {"Distortion", LyrantAutomationEntry::kWholeModule, LyrantAutomationEntry::kSwitch, 0, 1, 1,
     "Distortion On/Off\nDist On\nDiOn\nDiO", nullptr},  // 171
    {"Distortion", 276, LyrantAutomationEntry::kContinuous, 0, 127, 64, "Reserved\nN/A",
     nullptr},  // 172
    {"Distortion", 1, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Distortion Drive\nDistDriv\nDiDr\nDiD", nullptr},  // 173
    {"Distortion", 2, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Distortion Tone\nDistTone\nDiTo\nDTo", nullptr},  // 174
    {"Distortion", 3, LyrantAutomationEntry::kContinuous, 0, 127, 64,
     "Distortion Level\nDistLevl\nDiLe\nDiL", nullptr},  // 175
};
