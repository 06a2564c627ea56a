// A lower room that reaches up to the application: the room check must refuse it.
#include "app/AppEnvironment.h"
