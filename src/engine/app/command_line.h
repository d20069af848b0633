#pragma once

namespace engine {

// The `yingling` executable:
//   yingling                                  play ("Start"); headless autoplay when there is no display
//   yingling --scenario FILE [--render]       run a scenario; exit 0 passed, 1 failed, 2 malformed, 3 no GPU
//            [--profile]                      render every frame and print the frame's time by stage at the
//            end
//   yingling --autoplay [--render] [--screenshots DIR]   play the story, printing each step
//            (playthroughScenario(): of --data if it has one, else the built-in one)
//   common: --log FILE (engine log to a file), --data DIR (another root for scenes/, shaders/, assets/),
//           --gl desktop|es (the graphics backend, engine/app/backends.h)
int runCommandLine(int argc, char** argv);

}  // namespace engine
