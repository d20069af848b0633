#pragma once
// The contact sheet: one HTML page showing every step's picture with its name, so the whole game can be
// seen at a glance.
#include <string>
#include <vector>

namespace engine {

struct ContactSheetPicture {
    std::string stepName;
    std::string fileName;  // relative to the sheet
};

bool writeContactSheet(const std::string& directory, const std::vector<ContactSheetPicture>& pictures,
                       std::string& error);

}  // namespace engine
