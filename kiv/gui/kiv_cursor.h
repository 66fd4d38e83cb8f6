#pragma once
// The mouse cursors of the controls (Windows build).

class KivCursor {
 public:
  static constexpr int kMaxNumber = 12;

  KivCursor() = default;
  virtual ~KivCursor() { Free(); }
  KivCursor(const KivCursor&) = delete;
  KivCursor& operator=(const KivCursor&) = delete;

  // Loads cursor number 0..12 (0, 9, 10 arrow; 1 I-beam; 2 wait; 3 cross; 4 no; 5, 7 vertical
  // resize; 6, 8 horizontal resize; 11 the module's "JACK.CUR"; 12 hand): the shared system
  // cursor, else the module's resource of that name (then owned). False for an unknown number
  // (the cursor is left unchanged) or when nothing was found.
  bool Load(int number);

  // Destroys an owned cursor and forgets the handle.
  virtual void Free();

  void* GetHandle() const { return handle_; }
  bool IsOwned() const { return owned_; }

 private:
  void* handle_ = nullptr;
  bool owned_ = false;
};

// Makes the cursor the current mouse cursor; false without a cursor or a handle.
bool kiv_set_cursor(const KivCursor* cursor);
