#pragma once
// What each list sprite's frames show: the list's own item texts, shortened where a frame is too
// narrow for them (the list's popup still shows them whole).

#include <string>
#include <vector>

struct ListSprite {
  int sprite;
  bool has_arrow;  // the panel's lists; the top strip's two have none
  std::vector<std::string> texts;
};

// Every list sprite the panel draws, each once.
const std::vector<ListSprite>& list_sprites();
// The frame text of an item (before it is fitted to its frame).
std::string list_frame_text(const std::string& item);
