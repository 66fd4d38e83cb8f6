#include "kiv/gui/kiv_consumer_data_object.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

FORMATETC GlobalMemoryOf(uint16_t id) {
  return FORMATETC{id, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Locks a global memory block for the scope's life.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL memory)
      : memory_(memory), bytes_(memory ? static_cast<const uint8_t*>(GlobalLock(memory)) : nullptr),
        size_(bytes_ ? GlobalSize(memory) : 0) {}
  ~LockedBlock() {
    if (bytes_) GlobalUnlock(memory_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  const uint8_t* bytes() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  HGLOBAL memory_;
  const uint8_t* bytes_;
  size_t size_;
};

// Whether a character list that starts at `offset` of the block ends with an empty name (two
// zero characters in a row, or a zero at the very start) inside the block.
template <class Char>
bool ListEndsInside(const uint8_t* block, size_t size, size_t offset) {
  if (offset > size || (size - offset) / sizeof(Char) < 1) return false;
  const size_t count = (size - offset) / sizeof(Char);
  Char previous = 1;
  for (size_t i = 0; i < count; ++i) {
    Char c;
    std::memcpy(&c, block + offset + i * sizeof(Char), sizeof c);
    if (c == 0 && previous == 0) return true;
    if (c == 0 && i == 0) return true;  // an empty list
    previous = c;
  }
  return false;
}

// A shell file list the shell can read without running past its block.
bool IsWellFormedFileList(HGLOBAL memory) {
  LockedBlock block(memory);
  if (!block.bytes() || block.size() < sizeof(DROPFILES)) return false;
  DROPFILES header;
  std::memcpy(&header, block.bytes(), sizeof header);
  if (header.pFiles < sizeof header) return false;
  return header.fWide ? ListEndsInside<wchar_t>(block.bytes(), block.size(), header.pFiles)
                      : ListEndsInside<char>(block.bytes(), block.size(), header.pFiles);
}

// The one name of a well-formed list, whole, in UTF-8; false when it cannot be read whole.
bool ReadOnlyName(HDROP drop, std::string& path) {
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return false;
  // The shell reads the list as UTF-16 whichever form it has; a name is asked for at its full
  // length, never cut to a buffer's size (a cut name is another file's).
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  if (length == 0) return false;
  std::wstring name(length + 1, L'\0');
  if (DragQueryFileW(drop, 0, &name[0], length + 1) != length) return false;
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.c_str(),
                                       static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;  // not a name UTF-8 can hold (a lone surrogate)
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.c_str(), static_cast<int>(length),
                      &utf8[0], size, nullptr, nullptr);
  path = std::move(utf8);
  return true;
}

}  // namespace

bool kiv_data_object_get_file_list(IDataObject* data_object, std::string& path) {
  if (!data_object) return false;
  FORMATETC format = GlobalMemoryOf(CF_HDROP);
  STGMEDIUM medium = {};
  if (data_object->GetData(&format, &medium) != S_OK) return false;
  bool found = false;
  if (medium.tymed == TYMED_HGLOBAL && IsWellFormedFileList(medium.hGlobal)) {
    try {
      found = ReadOnlyName(static_cast<HDROP>(medium.hGlobal), path);
    } catch (const std::bad_alloc&) {
      found = false;
    }
  }
  ReleaseStgMedium(&medium);
  return found;
}

KivConsumerDataObject::KivConsumerDataObject(IDataObject* data_object)
    : data_object_(data_object) {
  if (data_object_) data_object_->AddRef();
}

KivConsumerDataObject::~KivConsumerDataObject() {
  if (data_object_) data_object_->Release();
}

bool KivConsumerDataObject::HasFormat(int, const KivClipboardFormat& format) {
  if (!data_object_) return false;
  FORMATETC asked = GlobalMemoryOf(format.id);
  return data_object_->QueryGetData(&asked) == S_OK;
}

bool KivConsumerDataObject::ReadBlock(const KivClipboardFormat& format, int32_t maximum,
                                      std::string& bytes) {
  if (!data_object_ || maximum < 0) return false;
  FORMATETC asked = GlobalMemoryOf(format.id);
  STGMEDIUM medium = {};
  if (data_object_->GetData(&asked, &medium) != S_OK) return false;
  bool read = false;
  if (medium.tymed == TYMED_HGLOBAL) {
    LockedBlock block(medium.hGlobal);
    if (block.bytes()) {
      const size_t count = std::min(block.size(), static_cast<size_t>(maximum));
      try {
        bytes.assign(reinterpret_cast<const char*>(block.bytes()), count);
        read = true;
      } catch (const std::bad_alloc&) {
        bytes.clear();  // more than this process can hold: refused, nothing read
      }
    }
  }
  ReleaseStgMedium(&medium);
  return read;
}

bool KivConsumerDataObject::ReadFileDrop(int32_t maximum, std::string& path) {
  std::string name;
  if (!kiv_data_object_get_file_list(data_object_, name)) return false;
  // A path is read whole or not at all: cut short it would name another file.
  if (maximum >= 0 && name.size() > static_cast<size_t>(maximum)) return false;
  path = std::move(name);
  return true;
}

bool KivConsumerDataObject::GetText(int, const KivClipboardFormat& format, int32_t maximum,
                                    std::string& text) {
  if (format.id == CF_HDROP) return ReadFileDrop(maximum, text);
  std::string bytes;
  if (!ReadBlock(format, maximum, bytes)) return false;
  text.assign(bytes.c_str());  // cut at the first zero byte
  return true;
}

bool KivConsumerDataObject::GetBytes(int, const KivClipboardFormat& format, int32_t maximum,
                                     std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::string read;
  const bool ok = format.id == CF_HDROP ? ReadFileDrop(maximum, read)
                                        : ReadBlock(format, maximum, read);
  if (ok) bytes.assign(read.begin(), read.end());
  return ok;
}

bool KivConsumerDataObject::GetBytesAll(int index, const KivClipboardFormat& format,
                                        std::vector<uint8_t>& bytes) {
  return GetBytes(index, format, kUnlimited, bytes);
}

bool KivConsumerDataObject::GetTextAll(int index, const KivClipboardFormat& format,
                                       std::string& text) {
  return GetText(index, format, kUnlimited, text);
}
