#pragma once
// Owns one POSIX file descriptor and closes it when it goes out of scope.
#include <unistd.h>

#include <utility>

namespace stillreel {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership: the descriptor stays open for the life of the process.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool CloseChecked() {
    if (fd_ < 0) return false;
    return close(std::exchange(fd_, -1)) == 0;
  }

 private:
  int fd_;
};

}  // namespace stillreel
