#pragma once
// An input stream over a constant text that neither copies the text nor allocates: made once
// (when a module is created), then pointed at a text whenever one is to be read. The effects
// wrapper hands the factory presets to the effects' read_state this way on the audio thread.
// The text must outlive the reading; putting back a character other than the one read fails,
// so the text is never written.

#include <cstring>
#include <istream>
#include <streambuf>

class ConstTextBuffer : public std::streambuf {
 public:
  void Reset(const char* text) {
    char* begin = const_cast<char*>(text ? text : "");
    setg(begin, begin, begin + std::strlen(begin));
  }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur) base = gptr() - eback();
    if (direction == std::ios_base::end) base = egptr() - eback();
    return seekpos(pos_type(base + offset), which);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    const off_type offset = position;
    if (!(which & std::ios_base::in) || offset < 0 || offset > egptr() - eback()) {
      return pos_type(off_type(-1));
    }
    setg(eback(), eback() + offset, egptr());
    return position;
  }
};

class ConstTextStream {
 public:
  ConstTextStream() : stream_(&buffer_) {}
  ConstTextStream(const ConstTextStream&) = delete;
  ConstTextStream& operator=(const ConstTextStream&) = delete;

  // The stream, reading `text` from its start with its state cleared.
  std::istream& Open(const char* text) {
    buffer_.Reset(text);
    stream_.clear();
    return stream_;
  }

 private:
  ConstTextBuffer buffer_;
  std::istream stream_;
};
