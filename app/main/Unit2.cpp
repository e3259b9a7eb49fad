/*
 * Runs a window that returns to Form1 through Button1, and passes Form1 and both buttons to
 * HideMain to toggle and, on closing, restore.
 */
#include "Unit2.h"

#include "Unit1.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
  KESTAL_LOAD_PARTS("Unit2", KESTAL_UNIT2_PARTS);
  OnClose = [this](TObject*, TCloseAction&) { HideMain.Restore(Form1, Button2, Button1); };
}

void TForm2::Button1Click(TObject* Sender) {
  Hide();
  // Hiding happens even when Form1 is null; only showing it needs the check.
  if (Form1 != nullptr) Form1->Show();
}

void TForm2::Button2Click(TObject* Sender) { HideMain.Toggle(Form1, Button2, Button1); }
