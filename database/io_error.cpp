/*
 * Turns a failed file step into an exception carrying a Windows code and a readable message. An
 * errno value is first mapped to such a code, and the IoError constructor then derives the text
 * from it: ENOENT becomes 2, which reads "File not found".
 */
#include "database/io_error.h"

#include <cerrno>

namespace db {

IoError::IoError(int code) : std::runtime_error(IoErrorMessage(code)), code_(code) {}

std::string IoErrorMessage(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        // Codes without a text of their own keep their number visible: 32 gives "I/O error 32".
        default:
            return "I/O error " + std::to_string(code);
    }
}

// A missing file is 2 here; whether it is really a missing folder (3) can only
// be told from the path, which the file layer checks itself.
int WindowsCodeFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kPathNotFound;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return kAccessDenied;
        case EBADF:
            return 6;  // ERROR_INVALID_HANDLE
        case ENOMEM:
            return 8;  // ERROR_NOT_ENOUGH_MEMORY
        case EXDEV:
            return 17;  // ERROR_NOT_SAME_DEVICE
        case ESPIPE:
            return 25;  // ERROR_SEEK
        case EAGAIN:
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
        // Many systems give both names one value, and a repeated case label does not compile, so
        // this label exists only where they differ.
        case EWOULDBLOCK:
#endif
        case ETXTBSY:
            return kSharingViolation;
        case EBUSY:
            return 170;  // ERROR_BUSY
        case ENOLCK:
            return 36;  // ERROR_SHARING_BUFFER_EXCEEDED
        case ENOSYS:
        case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
        // Guarded for the same reason: on Linux this equals EOPNOTSUPP.
        case ENOTSUP:
#endif
            return 50;  // ERROR_NOT_SUPPORTED
        case EEXIST:
            return 80;  // ERROR_FILE_EXISTS
        case EINVAL:
            return 87;  // ERROR_INVALID_PARAMETER
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case ENOTEMPTY:
            return 145;  // ERROR_DIR_NOT_EMPTY
        case EFBIG:
            return 223;  // ERROR_FILE_TOO_LARGE
        case EIO:
            return 1117;  // ERROR_IO_DEVICE
        // Takes every value not listed, 0 included, so the result is never 0, which Windows reads
        // as success.
        default:
            return 31;  // ERROR_GEN_FAILURE
    }
}

}  // namespace db
