#pragma once
// The exchange document (".lxf"): what the writer and the reader agree on. Item elements name
// themselves and each other by item references, a kind name and a number ("Instrument 12").

#include <cstddef>
#include <string>

#include "library/vek_db_tree.h"

// The format and the application version written in the root element. The reader knows the
// formats 1 (a root without a version) and 2, and refuses a newer application's major version.
constexpr int kVekExchangeFormatVersion = 2;
constexpr int kVekExchangeAppVersionMajor = 1;
constexpr int kVekExchangeAppVersionMinor = 1;
constexpr int kVekExchangeAppVersionRevision = 3;

// A document is read up to this many bytes after decompression; a larger one is refused.
constexpr size_t kVekExchangeMaxBytes = 64u << 20;

// Elements nest at most this deep in a document: the reader refuses deeper ones, and the writer
// fails rather than write one. Every branch of a library tree, whose depth the tree bounds
// (VekDbTreeTable::kMaxDepth), fits, also with the used sub-patches an instrument carries.
constexpr size_t kVekExchangeMaxDepth = 512;

// The document tag (the root element's name, and with ".dtd" the system identifier) and the
// file extension: the process registry's identity, else "lyrant-exchange-file" and ".lxf".
std::string vek_exchange_tag();
std::string vek_exchange_extension();

// The kind name of a tree type in item references ("Instrument", "Module", "Preset", "Library",
// "SoundFile", "MidiLink", "Folder", "Performance"), empty for any other type.
const char* vek_item_kind_name(VekDbTree::EType kind);

// The kind name, a blank and the decimal number.
std::string vek_format_item_ref(VekDbTree::EType kind, int number);

// Reads a reference back: its kind word (at most 255 characters; a longer one matches no kind)
// and its decimal number. False when the text has no such form.
bool vek_parse_item_ref(const std::string& text, std::string& kind, int& number);
