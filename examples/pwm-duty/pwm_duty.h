/* pwm_duty.h: the PWM duty table, 0 to 100 per cent over 256 brightness
   steps. zp5 writes its definition, pwm_duty.c, from zp5.ini. */
#ifndef PWM_DUTY_H
#define PWM_DUTY_H

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char pwm_duty[256];

#ifdef __cplusplus
}
#endif

#endif /* PWM_DUTY_H */
