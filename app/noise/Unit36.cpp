/*
 * The moon and radio-source noise window. Button1Click takes the main window's moon age, distance,
 * wavelength, receiver frequency and antenna beam. It fills the moon's flux and Y-factor and one
 * flux and Y-factor pair for each entry of RadioSources. SourceFields gives those pairs in
 * RadioSources order, and Button1Click matches them by index. Button2Click puts fixed texts in the
 * flux fields and hides the window. The constructor draws the moon picture once.
 */
#include "Unit36.h"

#include <cmath>

#include "Graphics.h"
#include "SysUtils.h"
#include "MainWindow.h"

TForm36* Form36 = nullptr;

namespace {

constexpr const char* kFluxPattern = "###0";
constexpr const char* kYFactorPattern = "###0.00";
constexpr const char* kDistancePattern = "#.#";
constexpr const char* kAgePattern = "#.##";
constexpr const char* kTemperaturePattern = "#.#";

// What "Close" leaves in the flux fields (the Y-factor fields keep their values).
struct TCloseText {
  // A pointer to member, so the table can name edits before any form exists; Button2Click applies
  // it to this form.
  TEdit* TForm36::*Field;
  const char* Text;
};
constexpr TCloseText kCloseTexts[] = {{&TForm36::Edit17, "800"},  {&TForm36::Edit19, "1495"},
                                      {&TForm36::Edit20, "875"},  {&TForm36::Edit21, "2477"},
                                      {&TForm36::Edit22, "2010"}, {&TForm36::Edit1, "47"},
                                      {&TForm36::Edit4, "200"}};

}  // namespace

TForm36::TForm36(TComponent* AOwner) : TForm(AOwner) {
  KESTAL_LOAD_PARTS("Unit36", KESTAL_UNIT36_PARTS);
  DrawMoonPicture();
}

// Entry i must be the fields of RadioSources[i], because Button1Click pairs them by position
// alone.
std::array<TForm36::TSourceFields, 6> TForm36::SourceFields() const {
  // RadioSources order: Cygnus A, Taurus A, Cassiopeia A, Sagittarius A, 3C273, Virgo A.
  return {{{Edit19, Edit26},
           {Edit20, Edit27},
           {Edit21, Edit28},
           {Edit22, Edit29},
           {Edit1, Edit2},
           {Edit4, Edit3}}};
}

void TForm36::Button1Click(TObject* Sender) {
  const TAntennaBeam beam = AntennaBeamOf(MainWindow->Figures);

  Moon = ComputeMoonNoise(*CurveFit1, MainWindow->MoonAge, MainWindow->MoonDistance,
                          MainWindow->Figures.Wavelength);
  // With an unknown distance both moon fields are emptied, so no earlier value stays on show.
  if (Moon.DistanceKnown) {
    Edit17->SetText(FormatFloat(kFluxPattern, Moon.FluxJy));
    // The moon's Y-factor also uses its solid angle against the beam; the sources below use only
    // the beam's effective aperture and Tsys.
    Edit24->SetText(
        FormatFloat(kYFactorPattern, DiscNoiseYFactor(Moon.FluxJy, Moon.SolidAngle, beam).YFactorDb));
  } else {
    Edit17->SetText("");
    Edit24->SetText("");
  }
  Edit6->SetText(FormatFloat(kDistancePattern, MainWindow->MoonDistance));
  Edit5->SetText(FormatFloat(kAgePattern, MainWindow->MoonAge));
  Edit7->SetText(FormatFloat(kTemperaturePattern, Moon.SurfaceTemp));

  // A source whose table does not reach the frequency has no value there.
  const auto fields = SourceFields();
  for (std::size_t i = 0; i < RadioSources.size(); ++i) {
    const std::optional<double> flux =
        SourceFluxJy(RadioSources[i], MainWindow->Receiver.Frequency);
    fields[i].Flux->SetText(flux ? FormatFloat(kFluxPattern, *flux) : String(NoSourceValueText));
    fields[i].YFactor->SetText(
        flux ? FormatFloat(kYFactorPattern, NoiseYFactor(*flux, beam.EffectiveAperture, beam.TsysK)
                                                .YFactorDb)
             : String(NoSourceValueText));
  }
}

void TForm36::Button2Click(TObject* Sender) {
  for (const TCloseText& c : kCloseTexts) (this->*c.Field)->SetText(c.Text);
  Hide();
}

// A grey disc with a few darker maria, drawn rather than shipped as a file.
void TForm36::DrawMoonPicture() {
  const int w = Image1->Width(), h = Image1->Height();
  TBitmap bmp;
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->Pen()->SetColor(clBtnFace);
  c->Rectangle(0, 0, w, h);
  c->Brush()->SetColor(static_cast<TColor>(0x00C8C8C8));
  c->Pen()->SetColor(static_cast<TColor>(0x00909090));
  // Inset by 2 pixels on each side so the pen outline stays inside the bitmap.
  c->Ellipse(2, 2, w - 2, h - 2);
  c->Brush()->SetColor(static_cast<TColor>(0x00A0A0A0));
  c->Pen()->SetColor(static_cast<TColor>(0x00A0A0A0));
  const struct {
    double x, y, r;
  } maria[] = {{0.35, 0.32, 0.12}, {0.58, 0.40, 0.09}, {0.45, 0.62, 0.14}, {0.70, 0.66, 0.06}};
  for (const auto& m : maria) {
    // Positions scale with both sides, the radius with the width alone; with w = 100 and h = 80
    // the first mare is centred at (35, 25) with radius 12.
    const int cx = static_cast<int>(m.x * w), cy = static_cast<int>(m.y * h);
    const int r = static_cast<int>(m.r * w);
    c->Ellipse(cx - r, cy - r, cx + r, cy + r);
  }
  Image1->Picture()->SetGraphic(&bmp);
}
