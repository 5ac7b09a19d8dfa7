// One pass of the simulated Franck-Hertz measurement: electrons accelerated
// from the cathode through the gas to the grid, braked behind it, and those
// that reach the collector counted as the current.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/colours.h"
#include "toolbox/types.h"

namespace franckhertz {

// The program's settings; the field names are the name parts of the keys
// in "ELK.ini". The reals hold six-byte values, as the file stores them.
struct FranckHertzSettings {
  toolbox::Real48 Sprungwert = 4.9;                 // eV, threshold of an inelastic collision
  toolbox::Real48 Anfangs_Ub = 21.0;                // V, accelerating voltage of the next pass
  toolbox::Real48 Schrittweite_für_Spannung = 0.5;  // V, step of "+" and "-"
  toolbox::Real48 Gegen_Spannung = 1.0;             // V, counter voltage grid to collector
  toolbox::Real48 Delta_T = 0.000003;               // s, time step of the motion
  std::uint16_t Gas_Dichte = 1;                     // a collision when random(Gas_Dichte) = 0
  std::uint16_t Elektonen_Zahl = 15;                // electrons per pass
  std::uint16_t Winkel_Abweichung = 10;             // degrees, largest deflection
  toolbox::Real48 d = 53.0;                         // plate distance (scale of the field)
  toolbox::Real48 Anpass_Faktor = 9.0;              // fit factor dividing both accelerations
  toolbox::ShortString driverDirectory;
  toolbox::ShortString editorPath = "ncedit.exe";
};

// Electrons a pass can hold; the settings reader limits Elektonen_Zahl to it.
constexpr std::uint16_t kMaxElectrons = 50;

// Constants of the motion.
constexpr double kElementaryCharge = 1.6022e-19;   // C
constexpr double kElectronMass = 9.1095e-31;       // kg
constexpr double kHalfElectronMass = 4.55475e-31;  // kg, for the kinetic energy

// Screen geometry of the tube (pixels).
// A pass clears the page from row 10 down; rows 0 to 9 stay. The texts
// placed at row 5 leave their first rows free, so their ink lies in the
// cleared area and a changed digit leaves nothing of the old one behind.
constexpr int kClearTop = 10;
constexpr int kPlateTop = 40;
constexpr int kPlateBottom = 330;
constexpr int kCathodeX = 60;
constexpr int kGridX = 550;
constexpr int kCollectorX = 580;
constexpr int kVoltageTextX = 100;
constexpr int kCurrentTextX = 500;
constexpr int kTopTextY = 5;
constexpr int kCreditX = 200;
constexpr int kCreditY = 320;
constexpr int kTextFontSize = 2;

// Colours of the picture.
constexpr int kPlateColour = machine::kWhite;
constexpr int kAcceleratedTrackColour = machine::kLightGreen;
constexpr int kBrakedTrackColour = machine::kYellow;

// Steps one electron may take in both regions together. The defaults need
// some hundreds, 0.5 V at the finest time step a few thousand, and even
// 0.01 V stays below the bound. Without it an electron that cannot move (a
// threshold of 0 eV restarts it at every step, a tiny voltage never moves
// it a whole pixel) would stop the program for good; with it such an
// electron ends where it stands and is not counted.
constexpr std::uint32_t kMaxStepsPerElectron = 200000;

// The credit line drawn at the bottom of every picture.
extern const char* const kPictureCredit;

// State that lives for the whole program.
struct MeasurementState {
  int drawPage = 0;                  // drawn in the next pass, then shown
  std::uint16_t collectedCount = 0;  // shown as the current
};

enum class PassResult {
  Shown,       // the picture is complete and shown; drawPage switched
  EndedEarly,  // only plates and texts drawn on the hidden page; nothing shown
};

// Draws one pass on page state.drawPage and shows it. Ends early, leaving
// the shown page and collectedCount as they were, for a voltage at or below
// 0, a time step, plate distance or fit factor at or below 0, and when an
// electron's coordinate leaves the 16-bit range.
PassResult runMeasurement(const FranckHertzSettings& settings, MeasurementState& state);

// The same pass without a picture: moves the electrons exactly as
// runMeasurement does, with the same random draws, and returns how many
// reached the collector; nothing where runMeasurement ends early.
//
// With stepBudget, every step of every electron is taken from it; an
// electron whose step finds the budget used up ends where it stands, as at
// kMaxStepsPerElectron, and the caller sees the budget at 0.
std::optional<std::uint16_t> countCollected(const FranckHertzSettings& settings,
                                            std::uint64_t* stepBudget = nullptr);

// The value x takes when stored as a six-byte real, as toolbox::Real48(x)
// gives it, but fast for the magnitudes a pass meets.
double heldAsReal48(double x);

// r or -r with equal chance (a random 0 or 1 is drawn; 0 gives -r).
double randomSign(double r);

// Start row of electron i (1-based) of n.
int startRow(int i, int n);

// The voltage text of the picture: "Ub: 21.0 Volt (+/-) 0.5".
toolbox::ShortString voltageText(const FranckHertzSettings& settings);
// The current text: "Strom: 15e ".
toolbox::ShortString currentText(std::uint16_t collected);

}  // namespace franckhertz
