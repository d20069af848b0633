#pragma once
// The lighting components (area and tube lights, the volumetric fog and its lights, wind), by the names
// scene files give them; registered once before the first launch.
void registerLightingComponents();
