// A lower room that reaches up to the reader window: the room check must refuse it.
#include "reader/EBookView.h"
