// A PID controller in velocity form: each step adds to the previous output what the last three control
// errors ask for. It belongs to one thread at a time.
#pragma once

#include "foundation/UsageInfo.h"

namespace ox {

class CPidController {
public:
    CPidController() = default;

    // Ignores a time that is not positive; keeps the state.
    void SetSampleTime(double T);
    // Each of these clears the state when the parameter changes. An integral time of 0 is ignored.
    void SetGain(double Kp);
    void SetIntegralTime(double Ti);
    void SetDerivativeTime(double Td);
    void SetSetpoint(double setpoint) { m_setpoint = setpoint; }
    double GetSetpoint() const { return m_setpoint; }

    double GetSampleTime() const { return m_T; }
    double GetGain() const { return m_Kp; }
    double GetIntegralTime() const { return m_Ti; }
    double GetDerivativeTime() const { return m_Td; }

    // The output for a new measurement. It always stays below the setpoint, so that setpoint / (setpoint
    // - output) is a usable factor.
    double Update(double measured);

private:
    void computeCoefficients();
    void reset();

    double m_e0 = 0.0;  // the control error of this step, and of the two before it
    double m_e1 = 0.0;
    double m_e2 = 0.0;
    double m_u = 0.0;
    double m_uPrev = 0.0;
    double m_q0 = 0.0;
    double m_q1 = 0.0;
    double m_q2 = 0.0;
    double m_T = 1.0;
    double m_Kp = 0.0;
    double m_Ti = 100.0;
    double m_Td = 0.0;
    double m_setpoint = 0.0;
    USAGE(CPidController)
};

}  // namespace ox
