#include "database/platform/io_error.h"

#include <cerrno>

namespace db {

IoError::IoError(int code) : std::runtime_error(IoErrorMessage(code)), code_(code) {}

// Only the first Windows codes and the runtime's own have a text; the rest
// are reported by number.
std::string IoErrorMessage(int code) {
    switch (code) {
        case kFileNotFound:
            return "File not found";
        case kPathNotFound:
            return "Invalid filename";
        case kTooManyOpenFiles:
            return "Too many open files";
        case kAccessDenied:
            return "File access denied";
        case kReadBeyondEndOfFile:
            return "Read beyond end of file";
        case kDiskWriteFull:
            return "Disk full";
        case kInvalidNumericInput:
            return "Invalid numeric input";
        default:
            return "I/O error " + std::to_string(code);
    }
}

#if !defined(_WIN32)
namespace {

// A missing file is kFileNotFound here; whether it is really a missing
// folder (kPathNotFound) can only be told from the path, which the file
// layer checks itself.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EXDEV, kNotSameDevice},
    {ESPIPE, kSeekFailed},
    {EAGAIN, kSharingViolation},
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, kSharingViolation},
#endif
    {ETXTBSY, kSharingViolation},
    {EBUSY, kBusy},
    {ENOLCK, kSharingBufferExceeded},
    {ENOSYS, kNotSupported},
    {EOPNOTSUPP, kNotSupported},
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    {ENOTSUP, kNotSupported},
#endif
    {EEXIST, kFileExists},
    {EINVAL, kInvalidParameter},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {ENOTEMPTY, kDirectoryNotEmpty},
    {EFBIG, kFileTooLarge},
    {EIO, kIoDeviceError},
};

}  // namespace

std::span<const ErrnoCode> ErrnoCodes() {
    return kErrnoCodes;
}

int WindowsCodeFromErrno(int error) {
    for (const ErrnoCode& entry : kErrnoCodes) {
        if (entry.error == error) return entry.code;
    }
    return kGeneralFailure;
}
#endif  // !_WIN32

}  // namespace db
