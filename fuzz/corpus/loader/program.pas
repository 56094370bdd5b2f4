program Beispiel;
{ Zeigt die Farben }
uses Crt, Dos;
const
  Max = $FF; Pi2 = 6.28E0; Tab = #9#$0A;
var
  s: string[20]; i: Integer;
(* ein Kommentar
   ueber zwei Zeilen *)
procedure Piep; assembler;
asm
  mov ax, 0E07h
  int 10h
end;
begin
	for i := 1 to 10 do
		if s[i] = '''' then WriteLn('GrÅn', i:3);
  case i of 1..2: ; end;
end.
