#pragma once
// The application-wide busy cursor for the length of one operation, in a
// window session only (a headless run has no cursor to change). Restore()
// gives the default cursor back early; the destructor does it on every other
// path.
namespace stillreel {

class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  void Restore();

 private:
  bool shown_ = false;
};

}  // namespace stillreel
