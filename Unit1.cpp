#include "Unit1.h"

#include "impedance/decimal_separator.h"
#include "impedance/impedance.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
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
    lines.Add("Calculation formula:");
    // The formula as the program computes it: Z = sqrt(L / C).
    lines.Add("sqrt(L_nh*10^(-9) / Cap_pf*10^(-12))");
    lines.Add("");
    lines.Add("Insert L-inductivity on nH");
    lines.Add("Insert C-capacition on pF");
    lines.Add("Calculator by C.I., https://www.example.org/cable-impedance");
}

void TForm1::Button1Click(TObject*) { CalculateImpedance(Edit1->Text(), Edit2->Text(), Memo1->Lines()); }

void TForm1::Button2Click(TObject*) { CalculateImpedanceGuarded(Edit1->Text(), Edit2->Text(), Memo1->Lines()); }

void ReadRegionalSettings(TObject*) { SetDecimalSeparator(RegionalDecimalSeparator()); }
