/*
 * Gives the engine the list of component classes together with their text names. Each call pairs a
 * type with a string equal to its class name, and the includes supply the types. A new component
 * needs both its include and a line here.
 */
#include "CS/game_components.h"

#include "CS/CamerManager.h"
#include "CS/Cheat.h"
#include "CS/End/EndMainManager.h"
#include "CS/End/Music.h"
#include "CS/End/XiangjiManager.h"
#include "CS/FPSDisplay.h"
#include "CS/FPSManager.h"
#include "CS/LSPCSManagr/LSP1.h"
#include "CS/MainCamerManager.h"
#include "CS/MainManager.h"
#include "CS/MainOne/BaoXiangFuHao.h"
#include "CS/MainOne/ChestManager.h"
#include "CS/MainOne/FuWenManager.h"
#include "CS/MainOne/LanCeManager.h"
#include "CS/MainOne/PZBX.h"
#include "CS/MainOne/PooManager.h"
#include "CS/MainOne/TalkManager.h"
#include "CS/MainOne/key.h"
#include "CS/MainOneManager.h"
#include "CS/ShowNiGo.h"
#include "CS/StartGameManager.h"
#include "engine/core/describe.h"

// The entries run alphabetically regardless of case, which makes a missing or repeated class easy
// to spot. The string is what scene files hold, so a class can be renamed while its string stays;
// changing the string means changing the scenes too.
void registerGameComponents() {
    engine::registerComponent<BaoXiangFuHao>("BaoXiangFuHao");
    engine::registerComponent<CamerManager>("CamerManager");
    engine::registerComponent<Cheat>("Cheat");
    engine::registerComponent<ChestManager>("ChestManager");
    engine::registerComponent<EndMainManager>("EndMainManager");
    // No header above carries this name; FPSDisplay.h is the one component header without a
    // namesake in the list.
    engine::registerComponent<FPSCounter>("FPSCounter");
    engine::registerComponent<FPSManager>("FPSManager");
    engine::registerComponent<FuWenManager>("FuWenManager");
    engine::registerComponent<key>("key");
    engine::registerComponent<LanCeManager>("LanCeManager");
    engine::registerComponent<LSP1>("LSP1");
    engine::registerComponent<MainCamerManager>("MainCamerManager");
    engine::registerComponent<MainManager>("MainManager");
    engine::registerComponent<MainOneManager>("MainOneManager");
    engine::registerComponent<Music>("Music");
    engine::registerComponent<PooManager>("PooManager");
    engine::registerComponent<PZBX>("PZBX");
    engine::registerComponent<ShowNiGo>("ShowNiGo");
    engine::registerComponent<StartGameManager>("StartGameManager");
    engine::registerComponent<TalkManager>("TalkManager");
    engine::registerComponent<XiangjiManager>("XiangjiManager");
}
