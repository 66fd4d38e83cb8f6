#pragma once
// The user's confirmation that a same-named preset or MIDI link map may be replaced, given for
// one store (VekDbTree::ValidateChildName): that store carries it out when it puts the confirmed
// name under the confirmed container, deleting the sibling and its item in its own unit of work.
// Empty: nothing is replaced.

#include <string>

struct VekDbReplacement {
  int node_id = 0;
  int parent_id = 0;
  std::string folded_name;  // the sibling's name as the tree folds it
};
