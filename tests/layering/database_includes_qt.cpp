// The core is plain C++: no Qt.
#include <QString>
