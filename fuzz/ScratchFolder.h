#pragma once
// A folder of the fuzzer's own for the files it hands to the code under
// test, made once per process and removed at its end. It lies in /dev/shm
// when there is one: a file rewritten for every input costs a disk flush on
// some file systems (ext4 flushes a file truncated and written again when
// it is closed), which made those fuzzers wait on the disk.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchFolder {
public:
  explicit ScratchFolder(const std::string& name) {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      if (access(base, W_OK | X_OK) != 0) continue;
      std::string pattern = std::string(base) + "/" + name + "-XXXXXX";
      if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        return;
      }
    }
    path_ = "/tmp";
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};
