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

-- How many click waits ended, and with "least", whether each lasted at
-- least that many milliseconds: a tag's trace line in the engine's log.
function report(e, p)
  local shortest = math.huge
  for _, time in ipairs(waits) do shortest = math.min(shortest, time) end
  local result = {"trophy", clickwaits = #waits}
  if p.least then result.atleast = p.least .. " ms: " .. tostring(shortest >= tonumber(p.least)) end
  e:tag(result)
end
