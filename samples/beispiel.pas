{ beispiel.pas - ein kleines Programm zum Anschauen im Quelltext-Spiegel.
  Umlaute in Kommentaren: Grî·e, öbergabe, SchlÅssel; dazu ein ·. }
program Beispiel;

uses Crt;

const
  Zeilen   = 25;          (* Bildschirmzeilen *)
  Farbe    = $1F;         { wei· auf blau }
  Glocke   = #7;
  ZeilenEnde = #13#10;
  Pi2      = 6.2831853E0;

type
  TPunkt = record
    X, Y: Integer;
  end;
  TFeld = array[1..10] of TPunkt;

var
	Feld: TFeld;
	I: Integer;
	Name: string[20];

function Quadrat(N: Integer): LongInt;
begin
  Quadrat := LongInt(N) * N
end;

procedure Piep; assembler;
asm
  mov ah, 02h
  mov dl, 7
  int 21h
end;

{ Ein Kommentar, der
  Åber mehrere Zeilen
  reicht. }
begin
  Name := 'Quelltext-Spiegel';
  for I := 1 to 10 do
  begin
    Feld[I].X := I;
    Feld[I].Y := Quadrat(I) mod Zeilen;
  end;
  if Feld[3].Y <> 9 then
    WriteLn('Das ist seltsam: ', Feld[3].Y)
  else
    WriteLn('It''s fine: ', Name, ZeilenEnde);
  (* Noch ein Kommentar, mit } darin *)
  while I > 0 do Dec(I);
  Piep;
end.
