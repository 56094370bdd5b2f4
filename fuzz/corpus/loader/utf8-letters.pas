program Größe;
{ äöü ─┐ }
begin
  writeln('Größe');
end.
