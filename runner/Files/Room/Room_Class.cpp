// Room_Class: the live room and the lists of its instances.
#include "Files/Room/Room_Class.h"
