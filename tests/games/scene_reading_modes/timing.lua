-- How long each click wait lasted, from the engine's own hooks.
waits = {}

function wait_in(e)
  wait_start = e:now()
end

function wait_out(e)
  waits[#waits + 1] = e:now() - wait_start
end

function start(e)
  e:setEventHandler({onClickWaitIn = "wait_in", onClickWaitOut = "wait_out"})
end

-- How many click waits ended, and with "least", whether each lasted at least that many milliseconds.
function report(e, p)
  local shortest = math.huge
  for _, time in ipairs(waits) do shortest = math.min(shortest, time) end
  local text = #waits .. " click waits"
  if p.least then text = text .. ", each at least " .. p.least .. " ms: " .. tostring(shortest >= tonumber(p.least)) end
  print(text)
end
