local t, s = 0, 0.0 for i = 0, 9999999 do t = t + (i % 7) s = s + i * 0.5 end print(t, s)
