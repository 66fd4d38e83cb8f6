#pragma once
// Data exchanged through the clipboard and drag and drop, read and written by format without
// touching OLE: a KivProviderDataObject carries what this program offers, a
// KivConsumerDataObject wraps what another party offers (kiv_data_object_win32.h).

#include <cstdint>
#include <string>
#include <vector>

// A clipboard format: a standard Windows one (kind 0) or one registered by name (kind 1).
struct KivClipboardFormat {
  uint16_t kind = 0;
  uint16_t id = 0;

  static KivClipboardFormat Standard(uint16_t id);
  // Registers the name with the system (the same id for every program); id 0 on failure.
  static KivClipboardFormat Register(const char* name);
};

// The formats of the system, registered on first use: the shell's file list (CF_HDROP), library
// items as exchange-file text ("QXML") and library row ids, each as decimal text followed by
// one blank ("DABA").
const KivClipboardFormat& kiv_clipboard_file_drop();
const KivClipboardFormat& kiv_clipboard_exchange_xml();
const KivClipboardFormat& kiv_clipboard_row_ids();

// Data by format. The index selects one of several items; both implementations ignore it.
class KivDataObject {
 public:
  // No limit for the readers.
  static constexpr int32_t kUnlimited = 0x7FFFFFFF;

  virtual ~KivDataObject() = default;
  virtual int GetItemCount() = 0;
  virtual bool HasFormat(int index, const KivClipboardFormat& format) = 0;
  virtual bool GetBytesAll(int index, const KivClipboardFormat& format,
                           std::vector<uint8_t>& bytes) = 0;
  virtual bool GetTextAll(int index, const KivClipboardFormat& format, std::string& text) = 0;
  // At most `maximum` bytes of the format's data.
  virtual bool GetBytes(int index, const KivClipboardFormat& format, int32_t maximum,
                        std::vector<uint8_t>& bytes) = 0;
  // At most `maximum` bytes of the format's data, cut at the first zero byte.
  virtual bool GetText(int index, const KivClipboardFormat& format, int32_t maximum,
                       std::string& text) = 0;
  virtual bool SetBytes(int index, const KivClipboardFormat& format, const void* data,
                        size_t size) = 0;
  // The text and its terminating zero.
  virtual bool SetText(int index, const KivClipboardFormat& format, const std::string& text) = 0;
};
