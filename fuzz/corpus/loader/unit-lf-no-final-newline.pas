unit U;
interface
function F(x: Real): Real;
implementation
function F; begin F := x * 2 end;
end.