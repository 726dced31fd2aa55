#include "database/format/scan_kernels.h"

#include <stdexcept>

namespace db::scan {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif

}  // namespace

// The compiler's own check asks the processor and, for the wide registers,
// whether the system saves them (XGETBV), so a system that does not is
// given the narrower kernels.
bool Runs(Width width) {
    switch (width) {
        case Width::Scalar:
            return true;
        case Width::Sse2:
            return kX86;
        case Width::Avx2:
#if defined(__x86_64__) || defined(__i386__)
            return __builtin_cpu_supports("avx2") != 0;
#else
            return false;
#endif
        case Width::Avx512:
#if defined(__x86_64__) || defined(__i386__)
            return __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512bw") != 0;
#else
            return false;
#endif
    }
    return false;
}

const Kernels& KernelsOf(Width width) {
    if (!Runs(width)) throw std::logic_error("these vectors do not run here");
    switch (width) {
        case Width::Sse2:
            return detail::Sse2Kernels();
        case Width::Avx2:
            return detail::Avx2Kernels();
        case Width::Avx512:
            return detail::Avx512Kernels();
        case Width::Scalar:
            break;
    }
    return detail::ScalarKernels();
}

const Kernels& Active() {
    static const Kernels& active = []() -> const Kernels& {
        for (Width width : {Width::Avx512, Width::Avx2, Width::Sse2})
            if (Runs(width)) return KernelsOf(width);
        return detail::ScalarKernels();
    }();
    return active;
}

}  // namespace db::scan
