// Placeholder until the DOS-services layer lands.
#include "platform/dos.h"
