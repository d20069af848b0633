#pragma once
// Sits on the level's talking figure; it has no behaviour of its own.
#include "engine/core/component.h"

class TalkManager : public engine::Component {};
