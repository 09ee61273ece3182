#include "exceptions.h"
// Keeps the vtables of the failure classes in this library.
