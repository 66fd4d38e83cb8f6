#pragma once
// Shows the wait cursor while long library work (reading and storing a file) runs on the GUI
// thread, and the arrow again afterwards. Nothing is shown in the native build.

class VekBusyCursor {
 public:
  VekBusyCursor();
  ~VekBusyCursor();
  VekBusyCursor(const VekBusyCursor&) = delete;
  VekBusyCursor& operator=(const VekBusyCursor&) = delete;
};
