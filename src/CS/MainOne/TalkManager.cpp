#include "CS/MainOne/TalkManager.h"

#include "engine/io/describe.h"

YINGLING_COMPONENT(TalkManager);
