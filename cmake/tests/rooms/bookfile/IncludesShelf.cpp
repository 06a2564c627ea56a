// A lower room that reaches up to the shelves: the room check must refuse it.
#include "shelf/BookShelf.h"
