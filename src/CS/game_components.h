#pragma once
// The game's components, by the names scene files give them; registered once before the first launch.
void registerGameComponents();
