#include "ui/common/form_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function, so it has to be used
// outside any namespace.
static void RegisterFormResources() {
    Q_INIT_RESOURCE(forms);
}

namespace ui {

void InitFormResources() {
    static const bool registered = [] {
        RegisterFormResources();
        return true;
    }();
    (void)registered;
}

}  // namespace ui
