// The input/output error that ends a user action at its failing file step.
//
// Codes are the Windows codes the program has always reported (2 file not
// found, 3 invalid filename, 5 access denied, 32 sharing violation, 102 file
// not bound, ...); operating-system errors are mapped to the nearest of them.
#pragma once

#include <stdexcept>
#include <string>

namespace db {

class IoError : public std::runtime_error {
public:
    explicit IoError(int code);
    int code() const { return code_; }

private:
    int code_;
};

// Well-known codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 112;
inline constexpr int kFileNotBound = 102;

// "File not found", "Invalid filename", ..., "I/O error <code>".
std::string IoErrorMessage(int code);

// The nearest Windows code for an errno value.
int WindowsCodeFromErrno(int error);

}  // namespace db
