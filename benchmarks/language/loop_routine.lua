local function loop_routine() local s = 0 for i = 0, 9999999 do s = s + i end print(s) end
loop_routine()
