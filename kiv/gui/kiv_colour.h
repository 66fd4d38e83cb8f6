#pragma once
// A colour as three 16-bit channels. A channel's 8-bit value sits in its high byte, so a system
// colour of red r becomes r * 256.

#include <cstdint>

struct KivColour {
  uint16_t red = 0;
  uint16_t green = 0;
  uint16_t blue = 0;

  KivColour() = default;
  KivColour(uint16_t red_, uint16_t green_, uint16_t blue_)
      : red(red_), green(green_), blue(blue_) {}

  // From 8-bit channels.
  static KivColour FromBytes(uint8_t red, uint8_t green, uint8_t blue) {
    return KivColour(static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                     static_cast<uint16_t>(blue << 8));
  }
  // From and to a Windows colour value: 0x00BBGGRR of the channels' high bytes.
  static KivColour FromColorRef(uint32_t value) {
    return FromBytes(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16));
  }
  uint32_t ToColorRef() const {
    return (static_cast<uint32_t>(blue >> 8) << 16) | (static_cast<uint32_t>(green >> 8) << 8) |
           static_cast<uint32_t>(red >> 8);
  }

  bool operator==(const KivColour& o) const {
    return red == o.red && green == o.green && blue == o.blue;
  }
  bool operator!=(const KivColour& o) const { return !(*this == o); }
};
