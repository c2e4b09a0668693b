/*
 * Backs a named memory block with a file in the runtime folder and maps it shared. Create and Open
 * both end in Map, which takes over the descriptor; Close undoes either and also runs first in
 * both, so one object can be reused. The creator remembers the device and inode of its file to
 * recognise it later.
 */
#include "platform/sys/shared_section.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/runtime_file.h"

namespace platform::sys {

bool SharedSection::Create(const std::string& name, size_t size) {
    // Must come before path_ changes: Close removes the old name through it.
    Close();
    refusal_.clear();
    path_ = RuntimeFilePath(name);
    if (path_.empty() || size == 0) {
        refusal_ = "no usable name, size or runtime folder";
        return false;
    }
    ::unlink(path_.c_str());
    RuntimeFileOpen file = OpenRuntimeFile(path_, O_CREAT | O_EXCL, RuntimeFileAccess::kOwned);
    if (file.fd < 0) {
        refusal_ = file.refusal;
        return false;
    }
    // The creation mode passed the umask; the mode the opening side insists on is set here.
    if (::fchmod(file.fd, 0600) != 0 || ::ftruncate(file.fd, static_cast<off_t>(size)) != 0) {
        refusal_ = std::strerror(errno);
        ::close(file.fd);
        ::unlink(path_.c_str());
        return false;
    }
    struct stat st {};
    ::fstat(file.fd, &st);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    created_ = Map(file.fd, size);
    if (!created_) ::unlink(path_.c_str());
    return created_;
}

bool SharedSection::Open(const std::string& name, size_t size) {
    Close();
    refusal_.clear();
    path_ = RuntimeFilePath(name);
    RuntimeFileOpen file = OpenRuntimeFile(path_, 0, RuntimeFileAccess::kPrivate);
    if (file.fd < 0) {
        refusal_ = file.refusal;
        return false;
    }
    struct stat st {};
    // Touching mapped pages past the end of the file would raise SIGBUS; a larger file passes, but
    // only size bytes are mapped.
    if (::fstat(file.fd, &st) != 0 || static_cast<size_t>(st.st_size) < size) {
        refusal_ = "holds " + std::to_string(st.st_size) + " bytes, less than " + std::to_string(size);
        ::close(file.fd);
        return false;
    }
    return Map(file.fd, size);
}

// Closes fd on success and failure alike, so callers must not.
bool SharedSection::Map(int fd, size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) {
        refusal_ = std::strerror(errno);
        return false;
    }
    data_ = static_cast<uint8_t*>(view);
    size_ = size;
    return true;
}

void SharedSection::Close() {
    if (data_) ::munmap(data_, size_);
    struct stat st {};
    // If another process has re-created the name meanwhile, the inode differs and its file stays.
    if (created_ && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.c_str());
    data_ = nullptr;
    size_ = 0;
    created_ = false;
}

void SharedSection::Remove(const std::string& name) {
    const std::filesystem::path path = RuntimeFilePath(name);
    if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace platform::sys
