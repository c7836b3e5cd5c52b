/*
 * Binds the form's controls and events by name, writes the instructions into the memo, and on a
 * click hands the edits' texts and the memo's lines to the impedance functions.
 */
#include "Unit1.h"

#include "impedance/decimal_separator.h"
#include "impedance/impedance.h"
#include "platform/regional_settings.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    // The pointers go in by address because they are null until the definition is loaded.
    LoadDefinition("TFORM1",
                   {{"Memo1", &Memo1},
                    {"Button1", &Button1},
                    {"Edit1", &Edit1},
                    {"Edit2", &Edit2},
                    {"Label1", &Label1},
                    {"Button2", &Button2}},
                   {{"FormCreate", [this](TObject* sender) { FormCreate(sender); }},
                    {"Button1Click", [this](TObject* sender) { Button1Click(sender); }},
                    {"Button2Click", [this](TObject* sender) { Button2Click(sender); }}});
}

void TForm1::FormCreate(TObject*)
{
    SetPosition(poScreenCenter);
    TStrings& lines = Memo1->Lines();
    lines.Clear();
    // With 207 nH and 68.1 pF the formula gives sqrt(207000 / 68.1), about 55.1 ohms.
    lines.Add("Calculation formula:");
    // Z = sqrt(L_nh*10^-9 / (Cap_pf*10^-12)), short enough for one line of
    // the memo: the two scale factors make a factor of 1000.
    lines.Add("Z = sqrt(1000 * L_nh / Cap_pf)");
    lines.Add("");
    lines.Add("Insert L-inductivity on nH");
    lines.Add("Insert C-capacition on pF");
    lines.Add("By C.I., https://example.org/ci");
}

void TForm1::Button1Click(TObject*) { CalculateImpedance(Edit1->Text(), Edit2->Text(), Memo1->Lines()); }

void TForm1::Button2Click(TObject*) { CalculateImpedanceGuarded(Edit1->Text(), Edit2->Text(), Memo1->Lines()); }

// Asks for the symbol on each call, so that a run after a settings change sets the separator anew.
void ReadRegionalSettings(TObject*) { SetDecimalSeparator(SeparatorFromSymbol(RegionalDecimalSymbol())); }
