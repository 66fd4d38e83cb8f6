#pragma once
// The data another party offers (clipboard paste, drop target), read by format. Everything read
// is outside input: sizes come from the global memory block, never from its contents, and a
// shell file list is checked before the shell reads it.

#include <windows.h>
#include <ole2.h>

#include "kiv/gui/kiv_data_object.h"

class KivConsumerDataObject : public KivDataObject {
 public:
  // Keeps its own reference to the data object (null allowed: then nothing can be read).
  explicit KivConsumerDataObject(IDataObject* data_object);
  ~KivConsumerDataObject() override;
  KivConsumerDataObject(const KivConsumerDataObject&) = delete;
  KivConsumerDataObject& operator=(const KivConsumerDataObject&) = delete;

  int GetItemCount() override { return 1; }
  bool HasFormat(int index, const KivClipboardFormat& format) override;
  bool GetBytesAll(int index, const KivClipboardFormat& format,
                   std::vector<uint8_t>& bytes) override;
  bool GetTextAll(int index, const KivClipboardFormat& format, std::string& text) override;
  // For the file-drop format: the one file's path in UTF-8, without its zero; false when it is
  // longer than the maximum.
  bool GetBytes(int index, const KivClipboardFormat& format, int32_t maximum,
                std::vector<uint8_t>& bytes) override;
  // For the file-drop format: the one file's path in UTF-8; false when it is longer than the
  // maximum.
  bool GetText(int index, const KivClipboardFormat& format, int32_t maximum,
               std::string& text) override;
  bool SetBytes(int, const KivClipboardFormat&, const void*, size_t) override { return false; }
  bool SetText(int, const KivClipboardFormat&, const std::string&) override { return false; }

  IDataObject* GetDataObject() const { return data_object_; }

 private:
  // The first min(block size, maximum) bytes of the format's global memory block.
  bool ReadBlock(const KivClipboardFormat& format, int32_t maximum, std::string& bytes);
  bool ReadFileDrop(int32_t maximum, std::string& path);

  IDataObject* data_object_;
};

// The path of the one file of the data object's shell file list, whole, in UTF-8 (the list may be
// in the ANSI code page or in UTF-16). False for a list of any other number of files, for a
// malformed list, and for a name UTF-8 cannot hold.
bool kiv_data_object_get_file_list(IDataObject* data_object, std::string& path);
