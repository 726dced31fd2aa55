// The file formats know nothing of what is remembered.
#include "settings/database_path_setting.h"
