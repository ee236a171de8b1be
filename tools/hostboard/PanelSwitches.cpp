/*
 * Holds the table of panel switches and finds entries in it by id, by name or by LED. The table is
 * built at first use and then shared by the lookups. Names are compared in a normalised form on
 * both sides, so user input and table text meet in the same case and spacing. LED names are not
 * stored but derived from the switch that carries the LED.
 */
#include "hostboard/PanelSwitches.h"

#include <cctype>
#include <cstdlib>

namespace hostboard {
namespace {

// An entry's position must equal its id, because panelSwitchById uses the id as an index. A new
// switch therefore goes in at its number, and the three blocks stay in this order.
std::vector<PanelSwitch> makeTable() {
  std::vector<PanelSwitch> v = {
      {0, "STYLE", 0, kNoLed, false},          {1, "SONG", 1, 2, false},
      {2, "SETTING", 3, kNoLed, false},        {3, "VARI 1/2", 5, 6, false},
      {4, "VARI 3/4", 7, 8, false},            {5, "FILL", 9, kNoLed, false},
      {6, "COUNT IN", 10, kNoLed, false},      {7, "INTRO", 11, 12, false},
      {8, "START/STOP", 13, kNoLed, false},    {9, "SYNCHRO", 14, 15, false},
      {10, "REC", 16, kNoLed, false},          {11, "UPPER 1", 17, kNoLed, false},
      {12, "UPPER 2", 18, kNoLed, false},      {13, "UPPER 3", 19, kNoLed, false},
      {14, "LOWER", 20, kNoLed, false},        {15, "DRUM", 21, kNoLed, false},
      {16, "PERCUSSION", 22, kNoLed, false},   {17, "BASS", 23, kNoLed, false},
      {18, "OTHER PARTS", 24, kNoLed, false},  {19, "KEYBOARD SET", 25, kNoLed, false},
      {20, "GRAND PIANO", kNoLed, kNoLed, false}, {21, "ENSEMBLE", 26, kNoLed, false},
      {22, "SPLIT", 27, kNoLed, false},        {23, "OCTAVE -", 28, kNoLed, false},
      {24, "OCTAVE +", 29, kNoLed, false},     {25, "BANK", kNoLed, kNoLed, false},
      {26, "SET LIST 1", 30, kNoLed, false},   {27, "SET LIST 2", 31, kNoLed, false},
      {28, "SET LIST 3", 32, kNoLed, false},   {29, "SET LIST 4", 33, kNoLed, false},
  };
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // The digit keys take ids 30 to 39, so digit 7 is switch 37. findPanelSwitch relies on that
  // offset.
  for (int d = 0; d < 10; ++d) v.push_back({30 + d, kDigits[d], kNoLed, kNoLed, false});
  v.insert(v.end(), {
                        {40, "- (10Key)", kNoLed, kNoLed, false},
                        {41, "+ (10Key)", kNoLed, kNoLed, false},
                        {42, "CATEGORY <", kNoLed, kNoLed, false},
                        {43, "CATEGORY >", kNoLed, kNoLed, false},
                        {44, "TAP TEMPO", 35, kNoLed, false},
                        {45, "METRONOME", 34, kNoLed, false},
                        {46, "SHIFT", kNoLed, kNoLed, false},
                        {47, "SPEAKER EQ", kNoLed, kNoLed, false},
                        {48, "MEDIA", 4, kNoLed, false},
                        {49, "POWER", kNoLed, kNoLed, true},
                    });
  return v;
}

// Upper case, blanks trimmed and runs of blanks as one.
std::string normalised(const std::string& s) {
  std::string sOut;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A blank is added just after a character that is not one, which drops leading blanks and
      // folds runs.
      if (!sOut.empty() && sOut.back() != ' ') sOut += ' ';
    } else {
      sOut += char(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (!sOut.empty() && sOut.back() == ' ') sOut.pop_back();
  return sOut;
}

// The limit of three digits keeps atoi within range. Longer numbers are looked up as names and
// find nothing.
bool isNumber(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

const std::vector<PanelSwitch>& panelSwitches() {
  // Built once and kept until the program ends, so the pointers the lookups return stay valid.
  static const std::vector<PanelSwitch> s_kTable = makeTable();
  return s_kTable;
}

const PanelSwitch* panelSwitchById(int id) {
  const std::vector<PanelSwitch>& rkTable = panelSwitches();
  return id >= 0 && size_t(id) < rkTable.size() ? &rkTable[size_t(id)] : nullptr;
}

const PanelSwitch* panelSwitchByName(const std::string& sName) {
  const std::string sWanted = normalised(sName);
  for (const PanelSwitch& s : panelSwitches())
    if (sWanted == normalised(s.name)) return &s;
  return nullptr;
}

const PanelSwitch* findPanelSwitch(const std::string& sNameOrId) {
  const std::string s = normalised(sNameOrId);
  if (isNumber(s)) return panelSwitchById(std::atoi(s.c_str()));
  // "7 (10Key)" is the digit key with id 37, while a plain "7" was taken above as id 7, INTRO.
  if (s.size() == 9 && std::isdigit(static_cast<unsigned char>(s[0])) && s.compare(1, 8, " (10KEY)") == 0)
    return panelSwitchById(30 + (s[0] - '0'));
  return panelSwitchByName(s);
}

std::string panelLedName(int nLed) {
  for (const PanelSwitch& s : panelSwitches()) {
    // Many switches have kNoLed as their LED, so without this test -1 would be named "GRAND
    // PIANO".
    if (nLed == kNoLed) break;
    // For VARI 1/2, LED 5 gives "VARI 1/2 (R)" and LED 6 "VARI 1/2 (G)".
    if (s.greenLed != kNoLed && (nLed == s.led || nLed == s.greenLed))
      return std::string(s.name) + (nLed == s.led ? " (R)" : " (G)");
    if (nLed == s.led) return s.name;
  }
  return "";
}

// Compares against the derived names, so a two-colour key needs its suffix: "SONG (R)" is LED 1,
// but "SONG" alone gives kNoLed.
int panelLedByName(const std::string& sName) {
  const std::string sWanted = normalised(sName);
  for (int nLed = 0; nLed < kPanelLeds; ++nLed)
    if (normalised(panelLedName(nLed)) == sWanted) return nLed;
  return kNoLed;
}

}  // namespace hostboard
