/*
 * Invokes the component macro for TalkManager, a type without members of its own.
 */
#include "CS/MainOne/TalkManager.h"

#include "engine/core/describe.h"

YINGLING_COMPONENT(TalkManager);
