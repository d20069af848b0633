/*
 * Writes a static index.html into a directory, with one numbered figure per picture in the order
 * given. The directory must already exist, since opening a file stream creates no folders. Failure
 * comes back as false with `error` filled in, and on success `error` is left as it was.
 */
#include "engine/app/contact_sheet.h"

#include <fstream>

namespace engine {

namespace {
// Works byte by byte, which keeps UTF-8 text whole: the bytes of a multi-byte character are all
// above the ASCII range and match no case. Quotes are replaced too, because a file name is written
// inside a quoted attribute.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
}  // namespace

bool writeContactSheet(const std::string& directory, const std::vector<ContactSheetPicture>& pictures,
                       std::string& error) {
    const std::string path = directory + "/index.html";
    std::ofstream out(path);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    out << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>萤铃 Yingling — playthrough</title>\n"
           "<style>body{background:#111;color:#ddd;font-family:sans-serif}"
           "figure{display:inline-block;margin:8px;width:420px;vertical-align:top}"
           "img{width:420px;border:1px solid #444}figcaption{font-size:14px}</style>\n"
           "<h1>萤铃 Yingling — playthrough</h1>\n";
    int index = 0;
    for (const auto& picture : pictures) {
        out << "<figure><img src=\"" << escapeHtml(picture.fileName) << "\" alt=\"\"><figcaption>" << ++index
            << ". " << escapeHtml(picture.stepName) << "</figcaption></figure>\n";
    }
    // Closed here, so that a write the disk refused at the last flush is seen too.
    out.close();
    // A stream's failure state persists, so this one test also catches a write that failed earlier
    // in the loop.
    if (!out) {
        error = "cannot write " + path + " (the disk may be full)";
        return false;
    }
    return true;
}

}  // namespace engine
